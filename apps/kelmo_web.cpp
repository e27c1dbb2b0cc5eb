// Der Kelmo in a browser.
#include "apps/kelmo_main.h"

int main() {
    return kelmo::run_game_in_page();
}
