// Shared by the installer's tests.
#pragma once

// The installer's texts and data, as start-up gives them (once per process).
void InstTestInit();
