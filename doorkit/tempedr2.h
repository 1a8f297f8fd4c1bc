// The door kit, all of it, for the programs that talk to a caller.
#pragma once

#include "doorkit/door.h"
#include "doorkit/fexist.h"
#include "doorkit/startup.h"
