"""Random gestures at talun.exe (see monkey.py): 600 more gestures from a
seed of their own (change it when the test changes), beside the other
monkey scripts' seeds."""
import monkey
import talun_interop as t

SEED = 10427

prefix, out = monkey.prepare(SEED)
monkey.random_run(prefix, out, SEED)
t.finish()
