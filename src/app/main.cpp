/*
 * Hands the process to Zembo's run; returning yields status zero.
 */
#include "src/app/zembo_lib.h"

int main() { zembo::zembo_lib::run_until_exit(); }
