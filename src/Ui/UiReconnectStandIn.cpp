// Stands in for the reconnect question until it is built: records its life and its countdown
// flag (CliTestRecord) and answers nothing.
#include "Ui/UiReconnect.h"
#include "Base/rtl/EdError.h"
#include "Client/CliRecord.h"

void UiReconnectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CREATE) {
        const auto * param = reinterpret_cast<const UiReconnectParam *>(*reinterpret_cast<const uintptr_t *>(data));
        ASSERT(param);
        CCliCall("UiReconnectProc").Text(L"create").U(param->countdown);
    } else if (msg->message == FR_MSG_DESTROY) {
        CCliCall("UiReconnectProc").Text(L"destroy");
    }
    FrDefaultProc(msg, data, result);
}
