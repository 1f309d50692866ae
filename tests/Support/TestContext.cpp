/*
 * Makes a new property context current, and on destruction puts the previous one back before
 * destroying its own.
 */
#include "Support/TestContext.h"

#include "Base/rtl/Prop.h"

CTestPropContext::CTestPropContext(uint32_t flags) : m_context(PropContextCreate(flags)), m_previous(PropGetContext()) {
    PropSetContext(m_context);
}

CTestPropContext::~CTestPropContext() {
    PropSetContext(m_previous);
    PropContextDestroy(m_context);
}
