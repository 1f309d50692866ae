// The natural order of list texts: numbers compare by value, but a difference between two
// numbers counts only when the texts agree up to the next pair of numbers or to their end.
// Free of the frame framework so that tools and host benchmarks build it alone.
#pragma once

// 1 when `a` sorts after `b`, -1 before, 0 equal. Other characters compare by UTF-16 unit,
// case-sensitively. Numbers are read as the runtime's wcstoul with base 0 reads them ("0x"
// hexadecimal, a leading 0 octal), saturating at 2^32 - 1. Null texts are fatal.
int CtlCompareText(const wchar_t a[], const wchar_t b[]);
