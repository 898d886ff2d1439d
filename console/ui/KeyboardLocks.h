// The keyboard's lock lights as the display reports them.
#pragma once

// Scroll Lock's light on the X11 display Qt uses; false where there is no
// such display or it does not name the light.
bool IsScrollLockLit();
