// The two splash windows of the start-up update: the simple splash with its progress page, and
// the install splash with its connecting animation, folder and download pages.
#include "Net/Game/Download/DnSplash.h"
#include "Net/Game/Download/DnDlg.h"
#include "Base/rtl/InFolder.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogAlertAnswer.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Os/OsPath.h"

#include <cstdio>

namespace IDnSplash {

enum : uint32_t {
    TEXT_UNABLE_TO_CONNECT = 8,
    TEXT_UNABLE_TO_INSTALL = 9,
    TEXT_CHANGE = 12,
    TEXT_OK = 13,
    TEXT_CONNECTING = 14,
    TEXT_CONNECTING_INSTALL = 15,
    TEXT_DOWNLOADING = 16,
    TEXT_DOWNLOADING_MB = 17,
    TEXT_DOWNLOADING_KB = 18,
    TEXT_DECOMPRESSING = 19,
    TEXT_LOADING = 20,
    TEXT_FAILED = 21,
    TEXT_FILE_REMAINING = 22,
    TEXT_FILES_REMAINING = 23,
};

constexpr AlertColour DARK_FRAME = DnRgb(64, 64, 64);
constexpr AlertRect CORNER{415, 292, 495, 356};
constexpr uint32_t REFRESH_MS = 200;
constexpr uint32_t KB = 1024;
// The megabyte used for display is 1000 KB, which keeps the kilobyte figure at three digits.
constexpr uint32_t MB_LIMIT = 1024000;
constexpr uint32_t TENTH_MB = 102400;

// Simple splash ids.
constexpr uint32_t ID_PERCENT = 2;
constexpr uint32_t ID_LINE = 3;
constexpr uint32_t ID_FILES = 4;
constexpr uint32_t ID_ERROR_OK = 6;
// Install splash ids.
constexpr uint32_t ID_GLOW = 1;
constexpr uint32_t ID_CHANGE = 2;
constexpr uint32_t ID_FOLDER_OK = 3;
constexpr uint32_t ID_PANEL_OK = 4;
constexpr uint32_t ID_BAR = 5;
constexpr uint32_t ID_FOLDER_TEXT = 7;

constexpr uint32_t CONNECT_MS = 4000;
constexpr uint32_t CONNECTED_MS = 750;
constexpr uint32_t GLOW_MS = 500;

// Update opens the window on its first call, switches to the error page when the state passes
// FC_STATE_DONE, refreshes the figures and pumps the window last, so changes can be painted in the
// same round. The error page has no way back; it ends with OK or a closed window.
class CSimpleSplash : public CDnSplash {
public:
    bool Update(uint32_t state, const FcStats &) override {
        if (m_page == Page::None) {
            // On failure the page stays None, so Opened keeps returning false and the next Update
            // tries again.
            if (!m_window.Create())
                return false;
            m_window.AddPageBase();
            // The file count and the phase line share one rectangle: the count is aligned right,
            // the line is not.
            m_window.Add({DnPercentBar(ID_PERCENT, {28, 254, 484, 278}, DN_GREY, DN_LIGHT),
                          DnText(ID_FILES, {28, 234, 484, 254}, DN_LIGHT, ALERT_TEXT_RIGHT | ALERT_TEXT_BOLD, ""),
                          DnText(ID_LINE, {28, 234, 484, 254}, DN_LIGHT, ALERT_TEXT_BOLD,
                                 ConstGetEmbeddedText(TEXT_CONNECTING))});
            m_page = Page::Progress;
        }
        if (m_page == Page::Progress && state > FC_STATE_DONE)
            ShowError();
        if (m_page == Page::Progress)
            Refresh();
        if (!m_window.Pump() || m_window.TakeCommand() == ID_ERROR_OK)
            return false;
        // Nobody answers a run limited to a number of frames: the error page takes its OK.
        return !(m_page == Page::Error && LogAlertAnswered());
    }

    bool Ready() const override { return m_page == Page::Progress; }
    bool Opened() const override { return m_page != Page::None; }
    // The result can be dropped: a closed window is noticed by the next Update, and a click stays
    // stored until it is taken.
    void Repaint() override { m_window.Pump(); }

private:
    enum class Page { None, Progress, Error };

    void Refresh() {
        // Real time: the update sequence runs inside one event handler, where the context's
        // clock stands still.
        const uint32_t now = TimeGetRealMs();
        // Limits the refresh to five a second, except once 100 percent is shown, so that the
        // closing phases appear at once. The unsigned difference stays right when the millisecond
        // counter wraps.
        if (m_shown && now - m_lastMs < REFRESH_MS && m_percent != 100)
            return;
        DnProgress progress{};
        DnGetProgressDetail(&progress);
        // An equal key means the shown figures are taken as unchanged. The time is not advanced
        // here, so the next round looks again instead of waiting another interval.
        if (m_shown && progress.key == m_key)
            return;
        m_shown = true;
        m_lastMs = now;
        m_key = progress.key;
        m_percent = progress.percent;
        m_window.SetValue(ID_PERCENT, progress.percent);
        char line[128];
        DnFormatPhase(progress.phase, progress.bytes, progress.rate, line, sizeof(line));
        m_window.SetText(ID_LINE, line);
        char files[64] = "";
        // ~0u means the count is not known; the empty text then clears an older count.
        if (progress.remaining != ~0u)
            std::snprintf(files, sizeof(files),
                          ConstGetEmbeddedText(progress.remaining == 1 ? TEXT_FILE_REMAINING : TEXT_FILES_REMAINING),
                          progress.remaining);
        m_window.SetText(ID_FILES, files);
    }

    void ShowError() {
        LogAlert(ConstGetEmbeddedText(TEXT_UNABLE_TO_CONNECT));
        // The progress controls go away here, so the page must change too: a later Refresh would
        // address ids that no longer exist and hit the assertion in SetData.
        m_window.ClearControls();
        m_window.AddPageBase();
        const AlertColour panel = DnRgb(64, 32, 192, 192);
        m_window.Add({DnFill({20, 180, 492, 340}, panel), DnFrame({20, 180, 492, 340}, DnRgb(64, 32, 192)),
                      DnText(0, {24, 184, 470, 334}, DnRgb(255, 255, 255), ALERT_TEXT_WRAP | ALERT_TEXT_BOLD,
                             ConstGetEmbeddedText(TEXT_UNABLE_TO_CONNECT)),
                      DnButton(ID_ERROR_OK, {400, 308, 484, 332}, DN_FACE, DN_BLACK, true, ConstGetEmbeddedText(TEXT_OK))});
        m_page = Page::Error;
    }

    CDnDialog m_window;
    Page m_page = Page::None;
    bool m_shown = false;
    uint32_t m_lastMs = 0;
    uint32_t m_key = 0;
    uint32_t m_percent = 0;
};

// The connecting bar: fast at first, slower and slower, full after a long while.
uint32_t ConnectingValue(uint32_t t) {
    // Each round pays for one step out of t and then makes the next about 1/1024 longer. On the
    // bar's 0..4096 scale, t = 1 gives 33: 32 steps cost 0 ms while b grows from 4000 to 4096, and
    // the next costs 1 ms.
    uint32_t value = 0;
    if (t * DN_PROGRESS_FULL / CONNECT_MS == 0)
        return 0;
    uint32_t b = CONNECT_MS;
    do {
        // Cannot go below zero: the test before each round ensures that t covers at least b /
        // DN_PROGRESS_FULL.
        t -= b / DN_PROGRESS_FULL;
        b += b / 1024;
        ++value;
    } while (value < DN_PROGRESS_FULL && t * DN_PROGRESS_FULL / b != 0);
    return value;
}

// Runs its pages as a state machine in one window. Connecting leads to Folder, or straight to
// Download when an install path is registered; Folder leads to Download on OK. Download goes back
// to Folder when the folder check fails. A connection failure ends in Panel, which has no page
// after it.
class CInstallSplash : public CDnSplash {
public:
    explicit CInstallSplash(wchar_t folder[]) : m_folder(folder) {}

    bool Update(uint32_t state, const FcStats &) override {
        const uint32_t now = TimeGetRealMs();  // real time, as in the simple splash
        if (m_page == Page::None) {
            if (!m_window.Create())
                return false;
            ShowConnecting(now);
        }
        switch (m_page) {
        case Page::Connecting:
            if (state > FC_STATE_DONE)
                ShowPanel(TEXT_UNABLE_TO_CONNECT);
            else
                Animate(state, now);
            break;
        case Page::Download:
            if (state > FC_STATE_DONE) {
                ShowPanel(TEXT_UNABLE_TO_CONNECT);
                break;
            }
            if (!m_ready) {
                // The folder is checked once the download page shows.
                if (InFolderCheck(OsWindowGetHandle(&m_window), OS_PATH_CHARS, m_folder))
                    m_ready = true;
                else
                    ShowFolder();
            } else {
                DnProgress progress{};
                DnGetProgressDetail(&progress);
                // Setting a value marks the window for repainting, so an unchanged one is not
                // sent.
                if (progress.value != m_value) {
                    m_value = progress.value;
                    m_window.SetValue(ID_BAR, m_value);
                }
            }
            break;
        // The folder page does not look at the state, so a connection failure during the choice
        // shows after OK, on the download page.
        default:
            break;
        }
        if (!m_window.Pump())
            return false;
        switch (m_window.TakeCommand()) {
        case ID_CHANGE:
            // The dialog edits m_folder itself; rebuilding the page brings the new path into view.
            // Without a true result the page stays as it is.
            if (InFolderRunDialog(OS_PATH_CHARS, m_folder))
                ShowFolder();
            break;
        case ID_FOLDER_OK:
            // Confirming does not accept the folder yet: the page starts with m_ready false, and
            // the next Update runs the check.
            ShowDownload();
            break;
        case ID_PANEL_OK:
            return false;
        default:
            break;
        }
        // Nobody answers a run limited to a number of frames: the error panel takes its OK.
        return !(m_page == Page::Panel && LogAlertAnswered());
    }

    // Showing the download page is not enough; the folder must have passed its check as well.
    bool Ready() const override { return m_page == Page::Download && m_ready; }
    bool Opened() const override { return m_page != Page::None; }
    void ShowInstallFailed() override { ShowPanel(TEXT_UNABLE_TO_INSTALL); }
    void Repaint() override { m_window.Pump(); }

private:
    enum class Page { None, Connecting, Folder, Download, Panel };

    // All page changes go through here. Clearing first lets pages reuse an id such as ID_BAR
    // without SetData finding the control of an earlier page.
    void SetPage(Page page) {
        m_window.ClearControls();
        m_window.AddPageBase();
        m_page = page;
    }

    void ShowConnecting(uint32_t now) {
        SetPage(Page::Connecting);
        // The glow that ends the animation brightens the corner picture.
        m_window.Add({DnImage(CORNER, DN_PICTURE_CORNER), DnText(0, {60, 298, 502, 326}, DN_GREY, ALERT_TEXT_HEIGHT_22,
                             ConstGetEmbeddedText(TEXT_CONNECTING_INSTALL)),
                      DnBar(ID_BAR, {80, 330, 404, 334}, DN_GREY)});
        m_firstMs = now;
        m_value = 0;
        m_glowMs = 0;
    }

    void Animate(uint32_t state, uint32_t now) {
        const uint32_t t = now - m_firstMs;
        uint32_t value = ConnectingValue(t);
        const bool connected = state == FC_STATE_DONE || state == FC_STATE_CONNECTED;
        // A fast connection still leaves the connecting page up for at least 750 ms, so that it
        // does not just flash by.
        if (connected && t >= CONNECTED_MS) {
            value = DN_PROGRESS_FULL;
            if (!m_glowMs) {
                m_glowMs = now | 1;
                m_window.Add({DnGlow(ID_GLOW, CORNER, DN_LIGHT, DnRgb(106, 106, 106), DARK_FRAME)});
            }
            m_window.SetValue(ID_GLOW, (now - m_glowMs) / 2);
            if (now - m_glowMs >= GLOW_MS) {
                // With a registered install path the user is not asked for a folder; an empty
                // result leads to the folder page.
                wchar_t registered[OS_PATH_CHARS] = {};
                InGetInstallPath(OS_PATH_CHARS, registered);
                if (registered[0])
                    ShowDownload();
                else
                    ShowFolder();
                // The connecting page is gone by now. Going on could set ID_BAR, which the folder
                // page does not have.
                return;
            }
        }
        if (value != m_value) {
            m_value = value;
            m_window.SetValue(ID_BAR, value);
        }
    }

    void ShowFolder() {
        SetPage(Page::Folder);
        char path[OS_PATH_CHARS * 3];
        StrWideToUtf8(path, m_folder, sizeof(path));
        m_window.Add({DnImage(CORNER, DN_PICTURE_CORNER), DnShadeImage({0, 214, 512, 298}, DN_PICTURE_BANNER),
                      DnFill({15, 230, 404, 254}, DN_FACE), DnFrame({15, 230, 404, 254}, DARK_FRAME),
                      DnImage({22, 234, 38, 252}, DN_PICTURE_FOLDER),
                      DnText(ID_FOLDER_TEXT, {42, 234, 402, 252}, DN_BLACK, 0, path),
                      DnButton(ID_FOLDER_OK, {417, 258, 496, 282}, DN_FACE, DN_BLACK, true, ConstGetEmbeddedText(TEXT_OK)),
                      DnButton(ID_CHANGE, {417, 230, 496, 254}, DN_FACE, DN_BLACK, false,
                               ConstGetEmbeddedText(TEXT_CHANGE))});
    }

    void ShowDownload() {
        SetPage(Page::Download);
        m_ready = false;
        // The connecting page may have left this at DN_PROGRESS_FULL; without the reset, a
        // download that is already complete would compare equal and the new bar would not be told.
        m_value = 0;
        m_window.Add({DnImage(CORNER, DN_PICTURE_CORNER),
                      DnText(0, {60, 298, 502, 326}, DN_GREY, ALERT_TEXT_HEIGHT_22,
                             ConstGetEmbeddedText(TEXT_DOWNLOADING)),
                      DnBar(ID_BAR, {80, 330, 404, 334}, DN_GREY)});
    }

    // Takes a text index rather than a string, since the index also decides whether the corner
    // picture is drawn.
    void ShowPanel(uint32_t text) {
        LogAlert(ConstGetEmbeddedText(text));
        SetPage(Page::Panel);
        if (text == TEXT_UNABLE_TO_INSTALL)
            m_window.Add({DnImage(CORNER, DN_PICTURE_CORNER)});
        DnAddErrorPanel(m_window, ConstGetEmbeddedText(text), ID_PANEL_OK, 458);
    }

    CDnDialog m_window;
    // The caller's buffer, not a copy: it must outlive the splash, and the folder dialogs change
    // it in place.
    wchar_t * m_folder;
    Page m_page = Page::None;
    bool m_ready = false;
    uint32_t m_firstMs = 0;
    uint32_t m_glowMs = 0;
    uint32_t m_value = 0;
};

} // namespace IDnSplash

std::unique_ptr<CDnSplash> DnCreateSimpleSplash() {
    return std::make_unique<IDnSplash::CSimpleSplash>();
}

std::unique_ptr<CDnSplash> DnCreateInstallSplash(wchar_t folder[]) {
    return std::make_unique<IDnSplash::CInstallSplash>(folder);
}

void DnFormatPhase(uint32_t phase, uint32_t bytes, uint32_t rate, char out[], size_t size) {
    using namespace IDnSplash;
    // Rounds to the nearest kilobyte: 1535 bytes give 1, 1536 give 2.
    const uint32_t rateKb = (rate + KB / 2) / KB;
    switch (phase) {
    case DN_PHASE_DOWNLOADING:
        // 1,023,999 bytes still show as 999 KB. From the limit on, whole and tenth are passed
        // apart: 1,638,400 bytes give 1 and 6.
        if (bytes < MB_LIMIT)
            std::snprintf(out, size, ConstGetEmbeddedText(TEXT_DOWNLOADING_KB), bytes / KB, rateKb);
        else
            std::snprintf(out, size, ConstGetEmbeddedText(TEXT_DOWNLOADING_MB), bytes / MB_LIMIT,
                          (bytes / TENTH_MB) % 10, rateKb);
        return;
    case DN_PHASE_DECOMPRESSING:
        // Passed through "%s" so that a percent sign in the text is not read as a format.
        std::snprintf(out, size, "%s", ConstGetEmbeddedText(TEXT_DECOMPRESSING));
        return;
    case DN_PHASE_LOADING:
        std::snprintf(out, size, "%s", ConstGetEmbeddedText(TEXT_LOADING));
        return;
    case DN_PHASE_FAILED:
        std::snprintf(out, size, "%s", ConstGetEmbeddedText(TEXT_FAILED));
        return;
    // Any phase not listed above reads as connecting.
    default:
        std::snprintf(out, size, "%s", ConstGetEmbeddedText(TEXT_CONNECTING));
        return;
    }
}
