// Control tests: trees of frames running the control procedures, driven by the frame key tests'
// steps, with the focus frame read after each step.
#pragma once
#include "../Frame/FrKeySupport.h"

// A frame of a control tree: kind 'c' runs CtlDefProc, 'g' CtlDefFocusGroupProc, 'p' neither.
struct CtlShape {
    FrMouseShape shape;
    char         kind;
};

class CCtlKeyTest : public CFrameKeyTest {
protected:
    // Creates the frames in order and lays them out.
    void BuildControls(const std::vector<CtlShape> & shapes);
    // "tab [MODS]" presses and releases Tab with the modifier mask (hex), "front F" brings F's
    // popup to the front; else the key and mouse tests' steps.
    void Run(const std::string & step) override;
    // The focus frame's name, "-" for none.
    std::string FocusName() const;
    // The focus frame's name after each step.
    std::vector<std::string> FocusAfterSteps(const std::vector<std::string> & steps);
};

// The content generator's string files of language 0 (from the build's content folder, beside
// the tests' working folder) decode the encoded texts controls are given, through a text context
// of the thread's property context for the object's life (the context's own when it has one).
// The files are read from the test program's own copy: the string cache opens a file for reading
// and writing without sharing, as the program opens its files, and the other test programs of
// the Wine prefix (whose server keeps every opener's sharing) would lock each other out.
class CCtlTextStrings {
public:
    CCtlTextStrings();
    ~CCtlTextStrings();
    CCtlTextStrings(const CCtlTextStrings &) = delete;
    CCtlTextStrings & operator=(const CCtlTextStrings &) = delete;

    // The same language-0 files stand for another language's too.
    void AddLanguage(uint32_t language);
    // Ticks the string cache until `done` or a few seconds passed; false when it never was.
    static bool TickUntil(const std::function<bool()> & done);
    // While held, the string files count as still arriving, so no text is decoded inside the call
    // that asks for it (a file read in the background may otherwise have finished by then).
    static void HoldFiles(bool held);
    // A stand-in for the UI root ticks the string cache with each frame's update, as the root
    // does: a file read that ends after the last text request is then still served.
    static void TickWithFrames(FrameId root);

private:
    std::vector<std::wstring>     m_paths;
    std::vector<const wchar_t *>  m_names;
    bool                          m_ownsContext = false;
};

// The quad a frame drew into a content layer: its rectangle (client units) and texture range.
struct CtlDrawnQuad {
    FrRect rect;
    float  u0, v0, u1, v1;
};
// False when the layer holds no model.
bool CtlReadQuad(FrameId frame, uint32_t layer, CtlDrawnQuad * quad);
// The vertices (position and texture pair) of the layer's first model; none without a model.
struct CtlDrawnVertex {
    float x, y, z, u, v;
};
std::vector<CtlDrawnVertex> CtlReadVertices(FrameId frame, uint32_t layer);
// The colour of the solid material of the layer's first model: a texel of its texture; 0 when
// the layer holds no model.
uint32_t CtlReadQuadArgb(FrameId frame, uint32_t layer);
