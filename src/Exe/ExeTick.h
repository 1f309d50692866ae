// Inside the timer module: the tick-handler list's state for the shut-down check.
#pragma once

bool ExeTickHandlersEmpty();
