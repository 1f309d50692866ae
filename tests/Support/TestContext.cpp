#include "Support/TestContext.h"

#include "Base/rtl/Prop.h"

CTestPropContext::CTestPropContext() : m_context(PropContextCreate(0)), m_previous(PropGetContext()) {
    PropSetContext(m_context);
}

CTestPropContext::~CTestPropContext() {
    PropSetContext(m_previous);
    PropContextDestroy(m_context);
}
