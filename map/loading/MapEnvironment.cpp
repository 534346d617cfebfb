#include "map/loading/MapEnvironment.h"
