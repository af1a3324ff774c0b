// No menu tree is built yet, so there is nothing to refresh.
#include "ui/ui_refresh_menus.h"

void ui_refresh_menus() {}
