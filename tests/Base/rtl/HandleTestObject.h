// An object behind handles that counts its own destruction.
#pragma once
#include "Base/rtl/Handle.h"

class CTestObject : public CRefCounted {
public:
    explicit CTestObject(int * destroyed) : m_destroyed(destroyed) {}
    ~CTestObject() override { ++*m_destroyed; }

private:
    int * m_destroyed;
};
