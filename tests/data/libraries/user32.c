/* A stand-in for user32.dll: only its export table matters to the load check. */
void MessageBoxA(void) {}
void wsprintfA(void) {}
