// A whole-area notice: an icon element (sized by the caller), a heading and a
// short explanation.
export function EmptyState({ icon, title, text }) {
  return (
    <div className="dashboard-empty">
      <span className="dashboard-empty__icon" aria-hidden="true">
        {icon}
      </span>
      <h2 className="dashboard-empty__title">{title}</h2>
      <p className="dashboard-empty__text">{text}</p>
    </div>
  );
}
