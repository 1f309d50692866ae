// A property context of the test's own, current for the object's life (per-thread module state
// such as the text buffers and the substitute clock).
#pragma once
#include <cstdint>

struct PropContext;

class CTestPropContext {
public:
    // Flags of PropContextCreate (PROP_CONTEXT_INTERACTIVE for a thread that makes textures).
    explicit CTestPropContext(uint32_t flags = 0);
    ~CTestPropContext();
    CTestPropContext(const CTestPropContext &) = delete;
    CTestPropContext & operator=(const CTestPropContext &) = delete;

private:
    PropContext * m_context;
    PropContext * m_previous;
};
