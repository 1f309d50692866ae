// UI frame framework: the services the event system's callers use.
#pragma once

struct HandleRec;

// Attaches the graphics device to the event system and hooks the framework's handlers.
int FrInitialize(HandleRec * device);
