// The door kit, all of it, for the programs that talk to a caller.
#pragma once

#include "doorkit/base/fexist.h"
#include "doorkit/door.h"
#include "doorkit/startup.h"
