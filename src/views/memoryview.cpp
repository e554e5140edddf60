#include "views/memoryview.h"
