#include "drill/record.h"
