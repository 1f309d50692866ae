// Keyboard tests: the mouse tests' frames and logs, with key, character and input-method events
// raised through the context and the keyboard calls as steps.
#pragma once
#include "FrMouseSupport.h"

class CFrameKeyTest : public CFrameMouseTest {
protected:
    void TearDown() override;
    // Key steps (see the .cpp), else the mouse steps.
    void Run(const std::string & step) override;
    void RunCase(const std::vector<FrMouseShape> & shapes, const std::vector<std::string> & steps);
    void RaiseWords(uint32_t type, uint32_t a, uint32_t b, uint32_t c);
    void RaiseBlock(uint32_t type, const std::vector<uint8_t> & block);
};
