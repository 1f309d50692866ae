// A property context of the test's own, current for the object's life (per-thread module state
// such as the text buffers and the substitute clock).
#pragma once

struct PropContext;

class CTestPropContext {
public:
    CTestPropContext();
    ~CTestPropContext();
    CTestPropContext(const CTestPropContext &) = delete;
    CTestPropContext & operator=(const CTestPropContext &) = delete;

private:
    PropContext * m_context;
    PropContext * m_previous;
};
