// What the processor offers, for kernels that choose their instruction set once at start. The
// wide-register checks also ask whether the system saves those registers.
#pragma once

bool CpuHasSse41();
bool CpuHasPclmul();
bool CpuHasAvx2();
// AVX-512 with 512-bit carry-less multiplication.
bool CpuHasAvx512Clmul();
