# Library sources compiled on their own rather than in a unity batch, each
# with its reason. A file-local helper is no reason: two sources of one
# library never define the same name at file scope (a helper that two need
# is written once, in a header of the lowest library that both use), so no
# call in a batch can reach another file's copy.
set(VARKEL_UNITY_ALONE
  # Xlib's macros (None, Bool, Status, KeyPress…) break Qt and our headers.
  platform/ui/X11KeyGrab.cpp
  console/ui/KeyboardLocks.cpp
)
