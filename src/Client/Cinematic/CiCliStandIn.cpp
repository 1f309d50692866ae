// Stands in for the cinematic client until it is built: records each call.
#include "Client/Cinematic/CiCli.h"

#include "Client/CliRecord.h"

void CiCliOnMsg256() {
    CCliCall("CiCliOnMsg256");
}

// The temporary dies at the end of the statement, and that records the line: values 1 and 2 give
// "CiCliOnMsg257(1, 2)".
void CiCliOnMsg257(uint32_t value1, uint32_t value2) {
    CCliCall("CiCliOnMsg257").U(value1).U(value2);
}

void CiCliOnMsg258(uint32_t value) {
    CCliCall("CiCliOnMsg258").U(value);
}

void CiCliOnMsg259(uint32_t value) {
    CCliCall("CiCliOnMsg259").U(value);
}

void CiCliOnMsg260(uint32_t value1, uint32_t value2, const wchar_t text[]) {
    CCliCall("CiCliOnMsg260").U(value1).U(value2).Text(text);
}

void CiCliOnMsg261() {
    CCliCall("CiCliOnMsg261");
}

// The count appears twice over, as a number and as the length of the list.
void CiCliOnMsg262(uint32_t count, const uint8_t bytes[]) {
    CCliCall("CiCliOnMsg262").U(count).Bytes(bytes, count);
}

void CiCliOnMsg263() {
    CCliCall("CiCliOnMsg263");
}
