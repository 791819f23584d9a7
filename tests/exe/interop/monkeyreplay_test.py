"""The gesture sequence of seed 11 that once crashed talun.exe in the
Explorer (data/gestures-seed11.txt), replayed in order with the checks of
monkey.py between gestures."""
import monkey
import talun_interop as t

prefix, out = monkey.prepare(11)
monkey.replay_seed11(prefix, out)
t.finish()
