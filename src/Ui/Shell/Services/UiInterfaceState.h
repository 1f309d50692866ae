// The page flow of a multi-page window: which page shows, and for each page where Next and Back
// lead. The windows set the links as the player's choices unfold.
#pragma once
#include <cstdint>
#include <vector>

class CUiInterfaceState {
public:
    explicit CUiInterfaceState(uint32_t count);
    CUiInterfaceState(uint32_t count, int32_t first);

    // Taken as unsigned, below the page count (so -1 never is).
    bool    IsValid(int32_t index) const;
    int32_t GetCurrent() const { return m_current; }
    // The links of the current page; -1 when none.
    int32_t GetNext() const;
    int32_t GetBack() const;
    int32_t GetNextOf(int32_t page) const;
    int32_t GetBackOf(int32_t page) const;
    void    SetCurrent(int32_t index);
    void    SetNext(int32_t index);
    // A page links to another page or to none (-1), never to itself.
    void    SetNextOf(int32_t page, int32_t index);
    void    SetBackOf(int32_t page, int32_t index);
    // Moves along the current page's link (which must exist) and returns the new current page;
    // GoNext makes the old page the new one's way back.
    int32_t GoNext();
    int32_t GoBack();
    // Swaps the showing page for another without lengthening the way back; false when it
    // already shows.
    bool    GoTo(int32_t index);

private:
    struct Links {
        int32_t next;
        int32_t back;
    };
    static_assert(sizeof(Links) == 8);

    int32_t            m_current = -1;
    std::vector<Links> m_links;
};
