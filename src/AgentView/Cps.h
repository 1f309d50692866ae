// Composite character models: the services the application shell calls.
#pragma once

// Loads and parses the composite data file (logs its own failures).
void CpsLoadData();
void CpsShutdown();
