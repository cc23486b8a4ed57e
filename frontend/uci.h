// The UCI command loop.
#ifndef VARNIC_FRONTEND_UCI_H
#define VARNIC_FRONTEND_UCI_H

// Reads and handles commands until "quit" or the end of input.
void uci_main_loop();

#endif
