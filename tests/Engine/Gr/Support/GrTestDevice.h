// A device on the recording back end for code that needs one to exist and draws nothing the test
// reads (the view state, the frame framework).
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/Support/GrRecorder.h"

class CGrTestDevice {
public:
    CGrTestDevice() : m_device(GrDeviceCreate(DDI_BACKEND_DX9, 0, nullptr)) {}
    ~CGrTestDevice() { HandleClose(m_device); }
    CGrTestDevice(const CGrTestDevice &) = delete;
    CGrTestDevice & operator=(const CGrTestDevice &) = delete;

    HGrDevice Get() const { return m_device; }
    CGrRecorder & Recorder() { return m_recorder; }

private:
    CGrRecorder m_recorder{DDI_BACKEND_DX9};  // before the device: it serves its creation
    HGrDevice   m_device;
};
