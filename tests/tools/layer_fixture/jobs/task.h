#pragma once

#include "core/base.h"
