#include "views/glyphpreview.h"
