// Development builds: the frames' demo (-devuidemo).
#pragma once
#ifdef OV_DEV
void UiDemoCreate();
#endif
