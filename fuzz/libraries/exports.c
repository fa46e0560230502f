/* What the libraries among the export reader's seeds export: only their
 * export tables matter, so the functions do nothing. */
int Counter;
const char Greeting[] = "Hello";
void First(void) {}
void Second(void) {}
void Third(void) {}
