// Compiles the precompiled header once; every target reuses it.
#include "pch/pch.h"
