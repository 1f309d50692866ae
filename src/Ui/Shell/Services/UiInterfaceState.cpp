// The page flow of a multi-page window.
#include "Ui/Shell/Services/UiInterfaceState.h"

#include "Base/rtl/EdError.h"

// Every page starts without links and no page is current yet, so SetCurrent must come before any
// call that uses the current page.
CUiInterfaceState::CUiInterfaceState(uint32_t count) : m_links(count, Links{-1, -1}) {}

CUiInterfaceState::CUiInterfaceState(uint32_t count, int32_t first) : CUiInterfaceState(count) {
    SetCurrent(first);
}

bool CUiInterfaceState::IsValid(int32_t index) const {
    return uint32_t(index) < m_links.size();
}

int32_t CUiInterfaceState::GetNextOf(int32_t page) const {
    ASSERT(IsValid(page));
    return m_links[size_t(page)].next;
}

int32_t CUiInterfaceState::GetBackOf(int32_t page) const {
    ASSERT(IsValid(page));
    return m_links[size_t(page)].back;
}

int32_t CUiInterfaceState::GetNext() const {
    return GetNextOf(m_current);
}

int32_t CUiInterfaceState::GetBack() const {
    return GetBackOf(m_current);
}

void CUiInterfaceState::SetCurrent(int32_t index) {
    ASSERT(IsValid(index));
    m_current = index;
}

void CUiInterfaceState::SetNext(int32_t index) {
    SetNextOf(m_current, index);
}

void CUiInterfaceState::SetNextOf(int32_t page, int32_t index) {
    // Only `page` is range-checked; a bad `index` is caught later, when a move follows the link.
    ASSERT(IsValid(page) && index != page);
    m_links[size_t(page)].next = index;
}

void CUiInterfaceState::SetBackOf(int32_t page, int32_t index) {
    ASSERT(IsValid(page) && index != page);
    m_links[size_t(page)].back = index;
}

int32_t CUiInterfaceState::GoNext() {
    const int32_t next = GetNext();
    // Set before the move, while m_current still names the old page. A missing next page asserts
    // here.
    SetBackOf(next, m_current);
    SetCurrent(next);
    return m_current;
}

int32_t CUiInterfaceState::GoBack() {
    // The next links stay as they were, so Next can lead forward again.
    SetCurrent(GetBack());
    return m_current;
}

bool CUiInterfaceState::GoTo(int32_t index) {
    if (index == m_current)
        return false;
    // With page 1 showing and 0 behind it, GoTo(2) makes 0 lead to 2 and 2 lead back to 0; page 1
    // keeps its links but drops out of the path. With no page behind, the new one gets -1. The
    // page directly behind is not a valid target, as it would link to itself and assert.
    const int32_t back = GetBack();
    if (IsValid(back))
        SetNextOf(back, index);
    SetBackOf(index, back);
    m_current = index;
    return true;
}
