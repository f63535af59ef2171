// What the main menu's loop and its screen handlers share inside the front end.
#pragma once

// The screen handlers of the small screens (mainmenu_screens.cpp) are bound into the screen
// table by this call, once, before the table is first read.
void mainMenuBindScreens(struct MenuScreen* table);
// Empties the page stack (the menu's end).
void mainMenuClearPageStack();
// The title screen's handlers (mainmenu.cpp).
int menuTitleEnter();
int menuTitleFrame(int code);
int menuTitleLeave();
// Shows "main.gfx" and the column as the title does, without copying to the screen.
void menuShowBackground();
