// Development builds: the developer windows that options open over the root.
#pragma once

// -devdlgtext and -devdlgsound, once the root exists.
void UiDevDialogsOpen();
