// The fuzz programs link the loaders without the display, whose render
// framework owns the pixel layout; they draw as on a 565 display.
int g_nPixelFormat = 565;
