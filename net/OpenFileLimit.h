// Every link the server holds is a descriptor: the program may take as many
// as the system lets this process have (the soft limit is often 1024).
#pragma once

// Raises the soft limit of open files to the hard one; left as it is when
// that cannot be done.
void raiseOpenFileLimit();
