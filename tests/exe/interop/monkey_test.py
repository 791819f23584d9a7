"""Random gestures at talun.exe (see monkey.py): 600 gestures from seed 7501
(change the seed when the test changes; TALUN_MONKEY_GESTURES sends more by
hand), then a fault made on purpose in the running program (windowping.exe
fault), which must end it with the fault's code (never 0) and its report on
the standard error."""
import monkey
import talun_interop as t

SEED = 7501

prefix, out = monkey.prepare(SEED)
monkey.random_run(prefix, out, SEED)
monkey.injected_fault(prefix, out)
t.finish()
