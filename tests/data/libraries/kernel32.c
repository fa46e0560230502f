/* Stand-ins for a system library: only its export table matters to the
 * load check, so the functions do nothing. */
void ExitProcess(void) {}
void GetStdHandle(void) {}
void WriteFile(void) {}
void OnlyByOrdinal(void) {}
