// The window stand-in, all of it.
#pragma once

#include "platform/win/gdi.h"
#include "platform/win/gdi_shapes.h"
#include "platform/win/handles.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"
