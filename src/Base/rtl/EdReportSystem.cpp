/*
 * Collects facts about the program and the machine into one struct, then prints them as an
 * application block followed by a System section. Printing reads the report values from the struct
 * and from build constants alone, so gathering can happen earlier than printing; EdReportSystem
 * does both in a row.
 */
#include "Base/rtl/EdReport.h"
#include "Exe/ExeThread.h"

void EdGatherSystem(EdSystemFacts * facts) {
    OsTimeFileTimeToLocal(&facts->when, OsTimeGetFileTime());
    facts->programId = ExeGetProgramId();
    OsCrashGetSystem(&facts->system);
    facts->addressCount = OsCrashGetHostAddresses(facts->addresses, ED_MAX_ADDRESSES);
}

void EdReportSystemFacts(EdReport * report, const EdSystemFacts * facts) {
    const OsDateTime & when = facts->when;
    // The gathered programId shows up only in Flags, as 0x1 when it is nonzero and 0 otherwise;
    // the ProgramId line prints the build's constant.
    EdReportPrintf(report,
                   "App: %s\r\nProgramId: %u\r\nBuild: %u\r\nWhen: %d/%d/%d %02d:%02d:%02d\r\nFlags: %#x\r\n\r\n",
                   "Ov.exe", ED_PROGRAM_ID, ED_BUILD, when.month, when.day, when.year, when.hour, when.minute,
                   when.second, facts->programId ? 1u : 0u);

    const OsCrashSystem & system = facts->system;
    EdReportHeader(report, "System");
    EdReportPrintf(report, "Name: %s\r\nIpAddr: ", system.computerName[0] ? system.computerName : "*unknown*");
    for (unsigned i = 0; i < facts->addressCount; ++i) {
        const uint8_t * a = facts->addresses[i];
        EdReportPrintf(report, i ? " %u.%u.%u.%u" : "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    }
    // The signature is split into three four-bit fields, so 0x6A7 prints as 6:10:7. The precision
    // stops the vendor text at the size of its field.
    EdReportPrintf(report, "\r\nProcessors: %u [%.*s:%d:%d:%d]\r\nOSVersion: %d.%d (%s bit)\r\n\r\n",
                   system.processors, int(sizeof(system.vendor)), system.vendor, int(system.signature >> 8 & 15),
                   int(system.signature >> 4 & 15), int(system.signature & 15), int(system.osMajor),
                   int(system.osMinor), system.os64 ? "64" : "32");
}

void EdReportSystem(EdReport * report) {
    EdSystemFacts facts{};
    EdGatherSystem(&facts);
    EdReportSystemFacts(report, &facts);
}
