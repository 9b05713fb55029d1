#include "platform/image/image_structure.h"

#include <gtest/gtest.h>
