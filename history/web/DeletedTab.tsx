// The team's deleted records. Until this device joins a team there is no team archive,
// so the tab says so and what it would take.
import { useApp } from '../../web/src/app/context';
import { Icon } from '../../web/src/ui/icons';

export function DeletedTab() {
  const { msg } = useApp();
  return (
    <section class="card hist-card" data-view="deleted">
      <h3 class="hist-title">{msg('histDeleted.title')}</h3>
      <div class="hist-empty">
        <Icon name="trash" size={28} />
        <p class="hist-empty-title">{msg('histDeleted.empty')}</p>
        <p class="muted">{msg('sync.noTeam')}</p>
      </div>
    </section>
  );
}
