#include "SavedBytes.h"
