// The effects library as the scenes use it.
#pragma once

#include "effects/faces.h"
#include "effects/fire.h"
#include "effects/objects.h"
#include "effects/pictures.h"
#include "effects/primitives.h"
#include "effects/roto.h"
#include "effects/roto_scenes.h"
#include "effects/state.h"
#include "effects/text.h"
