// The calling thread's current property context (null: the process's default context).
#pragma once

struct PropContext;

PropContext * PropGetContext();
void          PropSetContext(PropContext * context);
