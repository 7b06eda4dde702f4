#pragma once

// Everything a screen needs from the toolkit.
#include "ui/toolkit/actions.h"
#include "ui/toolkit/boites.h"
#include "ui/toolkit/couleurs.h"
#include "ui/toolkit/disposition.h"
#include "ui/toolkit/qs.h"
#include "ui/toolkit/table.h"
#include "ui/toolkit/theme.h"
#include "ui/toolkit/travaux.h"
#include "ui/toolkit/widgets.h"
