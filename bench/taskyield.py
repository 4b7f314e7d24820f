# taskyield: two generators hand control back and forth (same work as taskyield.tx)
import sys

total = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
count = 0
done = 0


def player(turns):
    global count, done
    for _ in range(turns):
        count += 1
        yield
    done += 1
    if done == 2:
        sys.stdout.write("hand-offs %d\n" % count)


# round-robin turns until both players have finished
players = [player(total // 2), player(total - total // 2)]
while players:
    for p in list(players):
        try:
            next(p)
        except StopIteration:
            players.remove(p)
